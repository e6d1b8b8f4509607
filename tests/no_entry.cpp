// A library that is no plugin: it has no REALPluginMain.
extern "C" int NotAPluginEntry() { return 0; }
