// Anchors the host library while a folder of it is still empty.
namespace dp {
const char* HostName() { return "desktop"; }
}  // namespace dp
