// A library that tst_soundloader's broken module needs and the loader cannot find.
extern "C" __attribute__((visibility("default"))) int tsifrokhod_absent_library_function()
{
    return 42;
}
