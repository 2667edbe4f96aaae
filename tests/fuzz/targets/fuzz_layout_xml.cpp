// A window layout of the skin: the XML as the layout builder loads it, and
// every attribute value through the framework's attribute parsers (colours,
// rectangles, sizes, numbers, flags, image descriptions, window attributes).
#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/text_convert.h"
#include "uiframework/attribute_parse.h"
#include "uiframework/image_spec.h"
#include "uiframework/window_attributes.h"

namespace {

void ParseValue(SkinUI::WindowAttributes& window, const std::wstring& name, const std::wstring& value) {
  DWORD colour = 0;
  RECT rect{};
  SIZE size{};
  int number = 0;
  SkinUI::ParseColor(value, colour);
  SkinUI::ParseRect(value, rect);
  SkinUI::ParseSize(value, size);
  SkinUI::ParseInt(value, number);
  SkinUI::ParseBool(value, false);
  SkinUI::ParseImageSpec(value);
  window.Set(name, value);
  SkinUI::InCaption(window.Caption(), window.InitialSize(), POINT{number, number});
}

void Walk(const pugi::xml_node& node, SkinUI::WindowAttributes& window, int depth) {
  if (depth > 64) return;
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    ParseValue(window, Utils::MultiByteToWide(attribute.name(), CP_UTF8),
               Utils::MultiByteToWide(attribute.value(), CP_UTF8));
  }
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) Walk(child, window, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document document;
  // As the layout builder loads a layout.
  if (!document.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8)) return 0;
  SkinUI::WindowAttributes window;
  Walk(document.document_element(), window, 0);
  return 0;
}
