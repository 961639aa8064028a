// Keeps the library non-empty while its first sources are written.
namespace vre { int model_library_version() { return 1; } }
