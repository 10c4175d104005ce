#pragma once

// The program data the program reads from its working folder: its pages, their
// pictures and fonts, its texts. Started anywhere else it finds none of it, so
// the start stops before anything opens, and says where it looked.
class ProgramData {
public:
    ProgramData() = delete;

    // The pages the program makes, in order; the first is its first page.
    static const char* const menuList;

    // True when the working folder holds the program data: its texts, and a
    // page list that names pages, each with its script, all readable as their
    // readers read them. Otherwise the log (standard error) names the folder
    // looked in, what is missing or refused there and how to start the program.
    static bool isInWorkingFolder();
};
