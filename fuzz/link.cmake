vre_add_fuzzer(sysex_splitter vre_link)
vre_add_fuzzer(sysex8_parse vre_link)
vre_add_fuzzer(chop_reader vre_link)
vre_add_fuzzer(heatshrink_decode vre_link)
