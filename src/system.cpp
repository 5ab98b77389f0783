// Anchors the system library while a folder of it is still empty.
namespace dp {
const char* SystemName() { return "drumpads"; }
}  // namespace dp
