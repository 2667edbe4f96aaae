#pragma once

// Stands in for the framework's image cache (GDI+ images) in the fuzz build,
// where the archives are read but nothing is drawn.
namespace SkinUI {

class CImageCache {
 public:
  static CImageCache& Instance() {
    static CImageCache cache;
    return cache;
  }
  void Clear() {}
};

}  // namespace SkinUI
