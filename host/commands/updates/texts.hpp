#pragma once

// What the update commands answer when they refuse; the page shows these as
// they stand.
namespace velmo::updates::texts {

inline constexpr char kNothingPending[] = "No update to install. Check again.";
inline constexpr char kAlreadyInstalling[] = "An update is already being installed.";
inline constexpr char kNotSetUp[] = "Updates are not set up for this build.";
inline constexpr char kDownloadStatus[] = "Download request failed with status: ";
inline constexpr char kBrokeOff[] = "The update download broke off. Nothing was installed.";
inline constexpr char kSignature[] =
    "The update's signature does not verify. Nothing was installed.";
inline constexpr char kNotVelmo[] =
    "The update package does not hold Velmo. Nothing was installed.";
inline constexpr char kFolderLocked[] =
    "Velmo's folder cannot be written, so it cannot update itself.";
inline constexpr char kNotWebAddress[] =
    "The update is not offered over the web. Nothing was installed.";
inline constexpr char kTooLarge[] = "The update package is too large. Nothing was installed.";
inline constexpr char kUnreachable[] = "Couldn't reach the update server.";
inline constexpr char kManifestUnreadable[] = "The release manifest could not be read.";
inline constexpr char kNoBuildHere[] = "The release offers no build for this system.";
inline constexpr char kLogUnreadable[] = "The release log could not be read.";

}  // namespace velmo::updates::texts
