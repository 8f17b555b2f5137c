// Anchor so the component library always has at least one translation unit.
namespace kiosk {
int ComponentsLinked() { return 1; }
}  // namespace kiosk
