vre_add_fuzzer(sim_device vre_sim)
