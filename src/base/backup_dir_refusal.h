#pragma once

// What makes the backup folder, or a folder or link on the way to it,
// unusable: the file services find it, the run's texts tell it.

namespace sorvane::base {

enum class BackupDirRefusal {
    none,
    dirOwner,    // the backup folder is not the runner's
    dirWritable, // others may write the backup folder
    wayOwner,    // a folder on the way is neither root's nor the runner's
    wayWritable, // others may write a folder on the way, which is not sticky
    sharedEntry, // in a folder others may write (sticky), an entry of another user
    linkOwner,   // a link on the way that neither root nor the runner made
};

} // namespace sorvane::base
