// A library no test executable links, so loading and freeing it really maps and unmaps it.
extern "C" __attribute__((visibility("default"))) int module_probe_answer() { return 42; }
