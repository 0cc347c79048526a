#include "ParkPlan.h"

#include "RewriteBatch.h"

#include <QMap>
#include <QVector>

#include <array>

namespace {

// More lines than this would make the box taller than a screen: the rest is
// counted, and listed behind the details.
constexpr int kListedLines = 20;

// The outcomes in the order the box tells them.
constexpr std::array<RewriteEffect, 6> kToldEffects{RewriteEffect::Parked,  RewriteEffect::Drafted,
                                                     RewriteEffect::Undrafted, RewriteEffect::AsItWas,
                                                     RewriteEffect::Unreadable, RewriteEffect::Failed};

// A post left alone on purpose is told with those that would fail: neither is written.
RewriteEffect toldAs(RewriteEffect effect)
{
    return effect == RewriteEffect::Refused ? RewriteEffect::Failed : effect;
}

QString headingOf(RewriteEffect effect, const SiteFormat &format)
{
    if (effect == RewriteEffect::Failed)
        return countedAs(effect, format);
    if (effect == RewriteEffect::AsItWas || effect == RewriteEffect::Unreadable)
        return QStringLiteral("%1（書き込みません）").arg(labelOf(effect, format));
    return labelOf(effect, format);
}

// The words before a count, as the tally after the park says them, but that
// the posts kept as they were are said not to be written.
QString countedInPlan(RewriteEffect effect, const SiteFormat &format)
{
    return effect == RewriteEffect::AsItWas || effect == RewriteEffect::Unreadable ? headingOf(effect, format)
                                                                                    : countedAs(effect, format);
}

// The first words of a park that keeps every post.
QString keepingAllText(int total, const SiteFormat &format)
{
    if (format == SiteFormat())
        return QStringLiteral("選択リストが空なので、検索で該当行のあった %1 件の記事すべてから draft 行を削除します。"
                              "draft:park になる記事はありません。\n\n")
            .arg(total);
    return QStringLiteral("選択リストが空なので、検索で見つかった %1 件の記事すべてを %2します。"
                          "%3 になる記事はありません。\n\n")
        .arg(total)
        .arg(labelOf(RewriteEffect::Undrafted, format), labelOf(RewriteEffect::Parked, format));
}

// Up to kListedLines of `lines` in brackets, which show the blanks a line may
// end in, each followed by `note`.
QString listed(const QStringList &lines, const QString &note)
{
    QString text;
    for (const QString &line : lines.mid(0, kListedLines))
        text += QStringLiteral("「%1」%2\n").arg(line, note);
    if (lines.size() > kListedLines)
        text += QStringLiteral("ほか %1 行\n").arg(lines.size() - kListedLines);
    return text;
}

} // namespace

ParkPlan parkPlanOf(const RewriteBatch &plan, bool keepsNone, const QStringList &notListed,
                    const QStringList &withoutHits, const QStringList &pages)
{
    QMap<RewriteEffect, QStringList> postsBy;
    QMap<QString, int> reasons;
    int failure = 0;
    for (int i = 0; i < plan.effects().size(); ++i) {
        const RewriteEffect effect = toldAs(plan.effects().at(i));
        QString post = plan.jobs().at(i).path;
        // The batch keeps every post it left alone among its failures, in order.
        if (effect == RewriteEffect::Unreadable)
            ++failure;
        if (effect == RewriteEffect::Failed) {
            const RewriteOutcome &outcome = plan.failures().at(failure++).outcome;
            ++reasons[reasonKindOf(outcome.result)];
            post += QStringLiteral("（%1）").arg(reasonFor(outcome));
        }
        postsBy[effect].append(post);
    }

    ParkPlan told;
    told.cancelFirst = keepsNone || !notListed.isEmpty();
    if (keepsNone)
        told.text = keepingAllText(plan.total(), plan.format());
    else
        told.text = QStringLiteral("draft:park実行で、検索で%1 %2 件の記事は次のようになります。\n\n")
                        .arg(plan.format().readsFrontMatter() ? QStringLiteral("見つかった") : QStringLiteral("該当行のあった"))
                        .arg(plan.total());
    for (const RewriteEffect effect : kToldEffects) {
        const QStringList &posts = postsBy[effect];
        if ((effect == RewriteEffect::Drafted || effect == RewriteEffect::Unreadable) && posts.isEmpty())
            continue; // a park gives no "draft:"; the default format reads no front matter
        told.text += QStringLiteral("　%1 %2 件\n").arg(countedInPlan(effect, plan.format())).arg(posts.size());
        if (!posts.isEmpty())
            told.details += QStringLiteral("%1（%2 件）\n%3\n\n")
                                .arg(headingOf(effect, plan.format()))
                                .arg(posts.size())
                                .arg(posts.join(QLatin1Char('\n')));
    }
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        told.text += QStringLiteral("　　%1 %2 件\n").arg(it.key()).arg(it.value());

    if (!notListed.isEmpty()) {
        told.text += QStringLiteral("\n選択リストの次の %1 行は、直前の検索で見つかったどの記事とも一致しません。"
                                    "この行では何も残りません。残すつもりだった記事も、ほかの記事と同じく %2 になります。\n")
                         .arg(notListed.size())
                         .arg(labelOf(RewriteEffect::Parked, plan.format()))
                     + listed(notListed, QString());
        told.details += QStringLiteral("どの記事とも一致しない行（%1 行）\n%2\n\n")
                            .arg(notListed.size())
                            .arg(notListed.join(QLatin1Char('\n')));
    }
    if (!withoutHits.isEmpty()) {
        told.text += QStringLiteral("\n選択リストの次の %1 行の記事は、検索で見つかりましたが該当行がありません。\n")
                         .arg(withoutHits.size())
                     + listed(withoutHits, QStringLiteral("：この記事には draft 行がないため、パークでは変わりません"));
        told.details += QStringLiteral("draft 行がないため変わらない記事（%1 行）\n%2\n\n")
                            .arg(withoutHits.size())
                            .arg(withoutHits.join(QLatin1Char('\n')));
    }
    if (!pages.isEmpty()) {
        told.text += QStringLiteral("\n次の %1 件は記事ではなくページ（トップページやセクションの一覧）なので、"
                                    "パークせずそのまま残します。\n")
                         .arg(pages.size())
                     + listed(pages, QString());
        told.details += QStringLiteral("そのまま残すページ（%1 件）\n%2\n\n")
                            .arg(pages.size())
                            .arg(pages.join(QLatin1Char('\n')));
    }
    told.text += QStringLiteral("\n記事ごとの一覧は「詳細を表示...」で開きます。このまま実行しますか？");
    told.details.chop(2);
    return told;
}
