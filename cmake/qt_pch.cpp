// The program that makes the precompiled Qt headers of the windows'
// libraries (see suite_qt_pch in suite.cmake); it holds nothing itself.
