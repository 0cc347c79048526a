#pragma once

class QTextCodec;

/// The codec of the settings file: UTF-8, also for characters outside the
/// 16-bit range (😀, 𠮷). The toolkit's INI writer hands its codec one UTF-16
/// unit at a time, so plain UTF-8 sees each half of such a character alone and
/// drops it; this codec holds a leading half back until its trailing half comes.
QTextCodec *iniCodec();
