// Anchors the engine library until its components land.
namespace native {
int nativeLinkAnchor() { return 0; }
}  // namespace native
