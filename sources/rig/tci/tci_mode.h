// A TCI receiver's modulation as the dashboard shows it. Platform-free.
#pragma once

#include <string>
#include <string_view>

// The dashboard's name for a modulation a server names (in any case): the sidebands, CW and the
// digital sidebands as the other rig programs post them; a server's variants of one mode as that
// mode (SAM as AM, NFM, WFM and FM as FM, CWL and CWU as CW). A name the table does not know
// is shown in capitals, cut at the field limit.
std::wstring tciModeText(std::string_view mode);
