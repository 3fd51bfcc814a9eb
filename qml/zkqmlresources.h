#pragma once

// Makes the compiled-in QML and scripts (":/qml/zk/vudededider/...")
// available. The resources live in a static library, so
// they must be pulled in explicitly before the first QML file is loaded.
void zkInitQmlResources();
