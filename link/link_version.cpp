// Keeps the library non-empty while its first sources are written.
namespace vre { int link_library_version() { return 1; } }
