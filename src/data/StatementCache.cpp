/*
 * Turns a program's statement into a reusable entry with numbered parameters and decides whether
 * it may be prepared. A lookup finds the entry by text and types, or parses and stores a new one,
 * pushing out the least recently used when the cache is full. Names of pushed-out prepared
 * statements wait in a list until the caller collects them.
 */
#include "data/StatementCache.h"

#include "data/SqlText.h"

namespace {
// Only these can be prepared; SET, SAVEPOINT, DO and the like run as plain statements.
bool preparableKeyword(const QString& sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Opening parentheses are skipped too, so "(SELECT 1) UNION ..." is recognised by its SELECT.
    while (i < n && (sql.at(i).isSpace() || sql.at(i) == QLatin1Char('(')))
        ++i;
    qsizetype j = i;
    while (j < n && sql.at(j).isLetter())
        ++j;
    const QString word = sql.mid(i, j - i).toUpper();
    static const QStringList kinds{QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                   QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                   QStringLiteral("WITH"),   QStringLiteral("VALUES"),
                                   QStringLiteral("TABLE")};
    return kinds.contains(word);
}

// A ";" outside quotes and comments, other than a last one, means several commands.
bool severalCommands(const QStringList& pieces)
{
    QString joined = pieces.join(QStringLiteral("$0"));
    joined = joined.trimmed();
    while (joined.endsWith(QLatin1Char(';')))
        joined = joined.chopped(1).trimmed();
    const qsizetype n = joined.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = joined.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && joined.at(j) != c)
                ++j;
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && joined.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = joined.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol;
        } else if (c == QLatin1Char('/') && i + 1 < n && joined.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = joined.indexOf(QStringLiteral("*/"), i + 2);
            // Stops on the closing "/", and the loop's own ++i moves past it.
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char(';') ||
                   (c == QLatin1Char('$') && i + 1 < n && joined.at(i + 1) == QLatin1Char('$'))) {
            return true; // several commands, or a function body: leave it to the plain path
        }
    }
    return false;
}
} // namespace

StatementCache::Statement& StatementCache::statement(const QString& sql, const QByteArray& types)
{
    // The same text with other types is a separate entry with its own name; the 0x1f character
    // keeps text and types apart.
    const QString key = types.isEmpty() ? sql : sql + QChar(0x1f) + QString::fromLatin1(types.toHex());
    auto it = m_statements.find(key);
    if (it == m_statements.end()) {
        // A new entry starts with lastUse 0, so evicting after the insert would pick that very
        // entry.
        if (m_statements.size() >= m_limit)
            evict();
        Statement s;
        const SqlText parsed(sql);
        s.parameterNames = parsed.parameterNames();
        // "A = :X OR B = :X" becomes "A = $1 OR B = $2", with X listed twice.
        QString text = parsed.pieces().first();
        // Each occurrence gets a number of its own, so that each is typed where it stands, as a
        // literal in its place would be.
        for (int i = 0; i < s.parameterNames.size(); ++i)
            text += QLatin1Char('$') + QString::number(i + 1) + parsed.pieces().at(i + 1);
        s.text = text.toUtf8();
        s.preparable = preparableKeyword(sql) && !severalCommands(parsed.pieces());
        if (s.preparable)
            s.name = "kolma_" + QByteArray::number(++m_nextName);
        it = m_statements.insert(key, s);
    }
    it->lastUse = ++m_clock;
    // The reference holds only until a later call changes the hash.
    return *it;
}

void StatementCache::evict()
{
    auto oldest = m_statements.end();
    for (auto it = m_statements.begin(); it != m_statements.end(); ++it) {
        if (oldest == m_statements.end() || it->lastUse < oldest->lastUse)
            oldest = it;
    }
    if (oldest == m_statements.end())
        return;
    // An entry never prepared has nothing on the server to deallocate.
    if (oldest->prepared)
        m_evicted << oldest->name;
    m_statements.erase(oldest);
}

QList<QByteArray> StatementCache::takeEvicted()
{
    QList<QByteArray> names;
    names.swap(m_evicted);
    return names;
}

void StatementCache::clear()
{
    // m_nextName is left alone, so the same cache does not give a name twice.
    m_statements.clear();
    m_evicted.clear();
}
