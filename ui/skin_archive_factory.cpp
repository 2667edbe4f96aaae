/*
 * Builds the framework's archive factory for the skin, which opens it lazily. The first request
 * for the archive type and skin id loads the bytes and opens them. Every later request gets that
 * same archive, or the same null when opening failed. Copies of the factory share one State
 * through a shared_ptr.
 */
#include "ui/skin_archive_factory.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "base/process_clock.h"
#include "ui/skin_archive.h"

namespace SkinUI {

ArchiveFactory MakeSkinArchiveFactory(std::function<std::string()> loadBytes) {
  struct State {
    std::function<std::string()> Load;
    bool Loaded = false;
    std::shared_ptr<IResourceArchive> Archive;
  };
  auto state = std::make_shared<State>();
  state->Load = std::move(loadBytes);
  return [state](int resourceType, int resourceId) -> std::shared_ptr<IResourceArchive> {
    if (resourceType != kResourceTypeArchive || resourceId != kSkinResourceId) return nullptr;
    if (!state->Loaded) {
      // Loaded is set before the open, so a failed open is not tried again.
      state->Loaded = true;
      const std::string bytes = state->Load ? state->Load() : std::string();
      state->Archive = SkinArchive::Open(bytes.data(), bytes.size());
      LogStartupStep(L"SkinArchive", L"skin archive opened");
    }
    return state->Archive;
  };
}

void UseEmbeddedSkinArchive() {
  SetArchiveFactory(MakeSkinArchiveFactory([] { return LoadSkinResource(::GetModuleHandleW(nullptr)); }));
}

}  // namespace SkinUI

namespace SkinUI {

void UnpackSkinRestInBackground() {
  // Does nothing unless the current archive is a SkinArchive.
  if (auto* skin = dynamic_cast<SkinArchive*>(GetResourceArchive().get())) skin->UnpackRestInBackground();
}

}  // namespace SkinUI
