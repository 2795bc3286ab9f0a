#pragma once

// Tells the path utilities where the factory content lies: the value
// "FactoryContent" under the product's per-user key, then under its
// machine-wide key, which wins when both hold one. Neither is an error.
void loadFactoryContentLocation();
