// Under AddressSanitizer these whole-game runs are checked for memory errors
// and undefined behaviour, but not for leaks: the graphics drivers that SDL
// and GTK load (Mesa, LLVM) are unloaded again before the leak check, so what
// they keep can be told neither from a leak of the game's own nor named in a
// suppression. Every other test program keeps the leak check.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_is_turned_off() { return 1; }
#endif
