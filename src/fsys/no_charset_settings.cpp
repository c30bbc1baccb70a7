#include "fsys/charset_settings.h"

// A build without the EditorConfig library: no file has settings.

namespace sorvane::fsys {

bool charsetSettingsBuilt()
{
    return false;
}

std::unique_ptr<CharsetSettings> makeCharsetSettings(const FileServices& /*services*/)
{
    return nullptr;
}

} // namespace sorvane::fsys
