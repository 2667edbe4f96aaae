#include "ui/language.h"

#include <windows.h>

#include <map>
#include <memory>

#include "base/json_reader.h"
#include "base/text_convert.h"
#include "uiframework/control_host.h"
#include "uiframework/language_table.h"
#include "uiframework/resource_archive.h"

namespace SkinUI {
namespace {

constexpr DWORD kMaxCodeChars = 260;

int DecideIndex(int index, const std::string& code) {
  const std::vector<std::string>& list = LanguageList();
  if (!code.empty()) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == code) return static_cast<int>(i);
    return index;
  }
  return index >= 0 && static_cast<size_t>(index) < list.size() ? index : 0;
}

void LoadElement(const Utils::JsonValue& element, const std::string& code) {
  if (element.type != Utils::JsonValue::Type::Object) return;
  const Utils::JsonValue* id = element.Member("id");
  if (!id || !id->IsInt()) return;
  const Utils::JsonValue* text = element.Member(code);
  // Texts are UTF-8 for every language, so they are decoded as such (an
  // ANSI detour would garble whatever the system code page lacks).
  const bool isText = text && text->type == Utils::JsonValue::Type::String;
  CLanguageTable::Instance().Set(static_cast<int>(id->number),
                                 isText ? Utils::MultiByteToWide(text->text, CP_UTF8) : std::wstring());
}

// The elements of an array in order; those of an object in the order of
// their names, the last of a repeated name counting.
void LoadTexts(const Utils::JsonValue& root, const std::string& code) {
  if (root.type == Utils::JsonValue::Type::Array) {
    for (const Utils::JsonValue& element : root.items) LoadElement(element, code);
    return;
  }
  std::map<std::string, const Utils::JsonValue*> byName;
  for (const auto& member : root.members) byName[member.first] = &member.second;
  for (const auto& named : byName) LoadElement(*named.second, code);
}

}  // namespace

const std::vector<std::string>& LanguageList() {
  static const std::vector<std::string> list = {"en-US", "zh-CN", "zh-TW"};
  return list;
}

int LoadLanguage(int index, const std::string& code) {
  std::shared_ptr<IResourceArchive> archive = GetResourceArchive();
  const ByteBuffer* file = archive ? archive->Find(kLanguageFile) : nullptr;
  if (!file || file->empty() || file->size() > kMaxLanguageFileSize) return 0;

  const int decided = DecideIndex(index, code);
  const char* begin = reinterpret_cast<const char*>(file->data());
  Utils::JsonValue root;
  if (!Utils::ParseJson(begin, begin + file->size(), root)) return decided;
  // An unknown code keeps the caller's index, which may name no language:
  // then there is no member to read.
  const std::vector<std::string>& list = LanguageList();
  const bool known = decided >= 0 && static_cast<size_t>(decided) < list.size();
  const bool container = root.type == Utils::JsonValue::Type::Array || root.type == Utils::JsonValue::Type::Object;
  if (known && container) LoadTexts(root, list[static_cast<size_t>(decided)]);
  return decided;
}

int ReadInstalledLanguage(const std::wstring& folder, CControlHost* host) {
  std::string code;
  const std::wstring config = folder + L"\\" + kProductConfigFile;
  if (::GetFileAttributesW(config.c_str()) != INVALID_FILE_ATTRIBUTES) {
    wchar_t value[kMaxCodeChars] = {};
    ::GetPrivateProfileStringW(kProductConfigSection, kProductConfigLanguageKey, kDefaultLanguageCode, value,
                               kMaxCodeChars, config.c_str());
    code = Utils::WideToMultiByte(value, CP_ACP);
  }
  const int index = LoadLanguage(0, code);
  if (host) {
    host->NeedUpdate();
    host->InvalidateAll();
  }
  return index;
}

}  // namespace SkinUI
