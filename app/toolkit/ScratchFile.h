#pragma once

class FileStream;

/// A new scratch stream: a file named by 31 random letters in the system's temporary folder (the program
/// folder when there is none), written, rewound and read back. Its name leaves the folder at once (the open
/// handle keeps the file), so nothing stays behind even when the program is killed. Null on failure.
FileStream* createScratchStream();
