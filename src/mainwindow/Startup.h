#pragma once

class AppConfig;
class QByteArray;
class QColor;
class QPalette;
class QString;
class QWidget;

/// Makes the icons compiled into this library available under ":/icons/".
/// Safe to call more than once.
void registerIcons();

/// The application palette: the thirteen palette colours of `config` in every
/// colour group. Disabled text is the enabled text dimmed towards its
/// background, and text that would not read on its background (tool tips are
/// white on white by default) becomes black or white.
QPalette buildPalette(const AppConfig &config);

/// The contrast ratio of two colours as the accessibility guidelines measure
/// it: 1 for equal colours up to 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);

/// The style sheet made from the raw bytes of "postpark.qss": the bytes up to
/// the first NUL, each taken as one Latin-1 character, with `appDir` inserted
/// after every "url(" so that relative pictures are found beside the program.
QString rewriteStyleSheet(const QByteArray &bytes, const QString &appDir);

/// Applies `appDir` + "postpark.qss" as the application style sheet when the
/// file exists; a file that cannot be read gives an empty style sheet. The
/// program passes its settings folder, where the user keeps the file.
void applyStyleSheet(const QString &appDir);

/// Gives the toolkit's own texts (the standard buttons of message boxes) in
/// Japanese, from the toolkit's installed translations; false when they are
/// not installed.
bool installToolkitTranslation();

/// Shows `window`, maximised when its size does not fit the screen it opens on.
void showOnScreen(QWidget *window);
