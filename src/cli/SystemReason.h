#pragma once

class QString;

/// Why a call failed with the error number `error`, in the user's words: the
/// common reasons in Japanese, any other as the system words it.
QString systemReason(int error);
