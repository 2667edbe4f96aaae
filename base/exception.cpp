#include "base/exception.h"

#include <windows.h>

#include "base/text_convert.h"

namespace Utils {

Exception::Exception(const std::wstring& message) : m_Message(WideToMultiByte(message, CP_ACP)) {}

}  // namespace Utils
