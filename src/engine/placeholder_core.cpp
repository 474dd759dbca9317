// Anchors the engine library until its components land.
namespace engine {
int engineLinkAnchor() { return 0; }
}  // namespace engine
