#pragma once

class FileStream;

/// A new scratch stream: a file named by 31 random letters in the system's temporary folder (the program
/// folder when there is none), written, rewound and read back, and deleted when closed. Null on failure.
FileStream* createScratchStream();
