vre_add_fuzzer(sim_device vre_sim)
# The device code needs the fuzzers' instrumentation too (the model and link
# libraries get theirs in link.cmake).
target_compile_options(vre_sim PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
target_link_options(vre_sim INTERFACE -fsanitize=address,undefined)
