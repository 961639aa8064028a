vre_add_fuzzer(patch_ops vre_model)
