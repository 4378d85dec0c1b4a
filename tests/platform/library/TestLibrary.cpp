// A library that the platform tests load at run time. Its exports are the default on ELF
// systems; on Windows the .def file beside it names them.
extern "C" int KalvornTestTwice(int value) {
  return 2 * value;
}

// Exported by ordinal only on Windows.
extern "C" int KalvornTestByOrdinal() {
  return 42;
}
