#pragma once

// Process-level services that start-up calls before anything else: process
// and acceleration set-up, colour management (ZNColorProfileInitialize, in
// ZNColorProfile.h), diagnostics paths, and the two folder operations the
// debug-folder step needs. All return 0 or an error code.

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFBase.h"

#include <string>

typedef const struct ZNProduct *ZNProductRef;

int ZNProcessInit();
int ZNAccelerateInit();
int ZNAccelerateShutdown();
int ZNAddressSanitizerSetupReportPath();

// Folder kinds of ZNFileMgrGetFolderPathCopy.
enum : int {
    kZNFolderKindUserData = 1,        // per-user data location
    kZNFolderKindTemporary = 2,
    kZNFolderKindDocuments = 3,
    kZNFolderKindPictures = 4,
    kZNFolderKindDesktop = 5,
    kZNFolderKindCache = 6,
    kZNFolderKindConfig = 7,
    kZNFolderKindApplication = 8,     // the folder holding the program
    kZNFolderKindHome = 16,           // the user's home folder
};
// The folder of the kind with subfolder (may be null) appended, as a
// directory URL; nothing is created. domain is accepted for the calling
// convention (every folder here is the user's). 1009 for an unknown kind,
// 1026 without outURL.
int ZNFileMgrGetFolderPathCopy(int domain, int kind, CFStringRef subfolder, CFURLRef *outURL);
// Moves the file or folder to the desktop trash (QFile::moveToTrash: the
// home trash below the generic data location, with its ".trashinfo"
// record) so that the file manager can restore it; the item is never
// deleted. outURL (optional) receives the item's new location. 1026
// without url, 1059 when the item does not exist, 1002 when it cannot be
// moved.
int ZNFileMgrRecycleItemCopy(CFURLRef url, CFURLRef *outURL = nullptr);

// UTF-8; empty for null.
std::string ZNUtilsCFStringToStdString(CFStringRef str);
