vre_add_fuzzer(sysex_splitter vre_link)
vre_add_fuzzer(sysex8_parse vre_link)
vre_add_fuzzer(chop_reader vre_link)
vre_add_fuzzer(heatshrink_decode vre_link)
vre_add_fuzzer(screen_packets vre_link)
vre_add_fuzzer(snapshot_streams vre_link)
vre_add_fuzzer(patch_read vre_model)
vre_add_fuzzer(syx_read vre_link)
# The libraries under test need the targets' instrumentation too, or their code
# runs without coverage feedback and without address checks.
foreach(lib vre_link vre_model)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  # Other programs built beside the fuzzers (velorin-tool) then need the runtime.
  target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
endforeach()
