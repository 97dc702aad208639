#pragma once

#include <QString>
#include <QStringList>

// The playful phrase tables of the loading steps; one is drawn at random per step.
namespace screens::phrases {

// Shared leading word of the last discovery and perfect-score phrases, eight bytes
// with its space, like "Located ".
inline constexpr char kSpottedLabel[] = "Spotted ";

QStringList chatsDiscovered(const QString& count);
QStringList loadingChat();
QStringList analyzingHistory();
QStringList countingReactions();
QStringList foundPerfectScores(const QString& count);

} // namespace screens::phrases
