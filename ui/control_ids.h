// Control ids of the main window; the end-to-end tests drive the window by these and the
// program finds every control it reads or writes by them (GetDlgItem).
#pragma once

#include "system/worker_states.h"

enum ControlId : int {
    kIdTabControl = 1000,
    kIdLoggerIp = 1010,
    kIdLoggerPort = 1011,
    kIdLoggerEnable = 1014,
    kIdLoggerState = 1015,
    kIdStartMinimized = 1030,
    kIdStartWithWindows = 1031,
    kIdDemoSource = 1032,
    kIdUpdateCheck = 1033,
    kIdNotifyPosting = 1034,
    kIdSave = 1040,
    kIdExit = 1041,
    kIdCorvantaEnable = 1050,
    kIdCorvantaId = 1051,
    kIdCorvantaApiKey = 1052,
    kIdCorvantaShow = 1053,
    kIdCorvantaInterval = 1054,
    kIdCorvantaLastPost = 1055,
    kIdCorvantaRepost = 1056,
    kIdWpEnable = 1060,
    kIdWpUrl = 1061,
    kIdWpId = 1062,
    kIdWpApiKey = 1063,
    kIdWpShow = 1064,
    kIdWpInterval = 1065,
    kIdWpLastPost = 1066,
    kIdWpClearText = 1067,
    kIdWpRepost = 1068,
    kIdRigEnable = 1070,
    kIdRigHost = 1071,
    kIdRigPort = 1072,
    kIdRigInterval = 1073,
    kIdRigMycall = 1074,
    kIdRigOperator = 1075,
    kIdRigState = 1076,
    // The rig page's program choice; its host, port, interval and calls keep the ids above.
    kIdRigProgram = 1077,
    // The receiver TCI follows, beside the poll interval.
    kIdRigTciReceiver = 1078,
    // OmniRig's radio, Rig 1 or Rig 2, shown only while OmniRig is the program.
    kIdRigOmnirigRig = 1079,
    kIdOpenService = 1080,
    kIdCheckUpdates = 1081,
    kIdUpdateStatus = 1082,
    // The Help page's diagnostic report: its button and the line that says where it went.
    kIdSaveReport = 1083,
    kIdReportStatus = 1084,
    kIdWsjtxEnable = 1090,
    kIdWsjtxIp = 1091,
    kIdWsjtxPort = 1092,
    kIdWsjtxState = 1093,
    kIdWsjtxOtherPcs = 1094,
    // The JS8Call listener's group, on the WSJT-X / JS8Call page below the WSJT-X listener's.
    kIdJs8callEnable = 1095,
    kIdJs8callIp = 1096,
    kIdJs8callPort = 1097,
    kIdJs8callState = 1098,
    // Beside the JS8Call listener's group, as kIdWsjtxOtherPcs is beside WSJT-X's.
    kIdJs8callOtherPcs = 1099,
    // Each UDP listener's "Forward to" field and the line under it that names its refused
    // entries.
    kIdLoggerForward = 1120,
    kIdLoggerForwardCheck = 1121,
    kIdWsjtxForward = 1122,
    kIdWsjtxForwardCheck = 1123,
    kIdJs8callForward = 1124,
    kIdJs8callForwardCheck = 1125,
    // The Live Status page's value labels, one per row in row order.
    kIdLiveValueFirst = 1100,
    kIdTrayRestore = 2001,
    kIdTrayExit = 2002,
    kIdTrayOpenLogFolder = 2003,
    kIdTraySaveReport = 2004,
};

// Each dashboard's last-post label, by the PostTarget that names the dashboard.
constexpr int kLastPostLabelIds[kPostTargetCount] = {kIdCorvantaLastPost, kIdWpLastPost};
