namespace scenes {
int ScenesLinked() { return 1; }
}  // namespace scenes
