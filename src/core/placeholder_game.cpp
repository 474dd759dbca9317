// Anchors the game library until its components land.
int gameLinkAnchor() { return 0; }
