/*
 * Mutator draws every choice from one 64-bit Mersenne Twister seeded by the caller, so the same
 * seed, input and pool give the same mutations again. mutate edits a copy of its input a random
 * number of times, each edit choosing a position and a kind through below. Inserted tokens come
 * from the list given at construction, kXmlTokens unless another is passed.
 */
#pragma once

// The mutations of the fuzz runs: bit flips, random bytes, tokens of the format inserted,
// pieces cut, copied or truncated, pieces of other inputs spliced in, and extreme 32-bit
// values written over sizes and offsets.
#include <QByteArray>
#include <QList>

#include <random>
#include <vector>

// The NUL entry is built with QByteArray(1, '\0') because a string literal would end at the zero
// byte; "\xff" and "\xc3" are bytes that are not complete UTF-8 on their own.
inline const QList<QByteArray> kXmlTokens{"<",
                                          ">",
                                          "</",
                                          "/>",
                                          "<!--",
                                          "-->",
                                          "<![CDATA[",
                                          "]]>",
                                          "<?",
                                          "?>",
                                          "=",
                                          "\"",
                                          "'",
                                          QByteArray(1, '\0'),
                                          " ",
                                          "\n",
                                          "\r",
                                          "<a>",
                                          "</a>",
                                          "&amp;",
                                          "\xff",
                                          "\xc3",
                                          "notification",
                                          "<id>9</id>",
                                          "zembrook"};

class Mutator {
public:
    // `tokens`: the pieces of the format that mutations insert.
    explicit Mutator(quint64 seed, QList<QByteArray> tokens = kXmlTokens)
        : m_random(seed), m_tokens(std::move(tokens)) {}

    // Answers a value in [0, n), or 0 when n is 0, so empty sizes never divide by zero.
    quint64 below(quint64 n) { return n == 0 ? 0 : m_random() % n; }

    QByteArray mutate(QByteArray data, const std::vector<QByteArray>& pool) {
        // Between 1 and 8 edits per call.
        const int steps = 1 + static_cast<int>(below(8));
        for (int i = 0; i < steps; ++i) {
            const qsizetype size = data.size();
            // at ranges over 0..size so inserts and truncation can reach the end; edits that need
            // an existing byte use at % size instead, e.g. size 10 and at 10 give index 0.
            const qsizetype at = static_cast<qsizetype>(below(static_cast<quint64>(size) + 1));
            switch (below(8)) {
            case 0:
                if (size > 0)
                    data[at % size] = static_cast<char>(data[at % size] ^ (1 << below(8)));
                break;
            case 1:
                if (size > 0)
                    data[at % size] = static_cast<char>(below(256));
                break;
            case 2:
                data.insert(at, m_tokens[static_cast<qsizetype>(below(m_tokens.size()))]);
                break;
            case 3:
                // Cuts 1 to 16 bytes; remove stops at the end of the data when fewer remain.
                if (size > 0)
                    data.remove(at % size, static_cast<qsizetype>(below(16) + 1));
                break;
            case 4:
                if (size > 0) {
                    // Copies up to 32 bytes of the data itself, from any start, into position at;
                    // mid stops at the end.
                    const qsizetype from = static_cast<qsizetype>(below(size));
                    data.insert(at, data.mid(from, static_cast<qsizetype>(below(32) + 1)));
                }
                break;
            case 5:
                data.truncate(at);
                break;
            case 6: {
                const QByteArray& other = pool[below(pool.size())];
                if (!other.isEmpty()) {
                    const qsizetype from = static_cast<qsizetype>(below(other.size()));
                    data.insert(at, other.mid(from, static_cast<qsizetype>(below(64) + 1)));
                }
                break;
            }
            default:
                // Overwrite a 16- or 32-bit field with an extreme value (sizes, offsets).
                if (size >= 4) {
                    const quint32 values[] = {0,           0xFFFFFFFFu,
                                              0x7FFFFFFFu, 0x80000000u,
                                              1,           static_cast<quint32>(below(1u << 20))};
                    const quint32 v = values[below(6)];
                    // p lies in 0..size-4 so all four bytes fit, e.g. size 10 gives p at most 6,
                    // writing bytes 6 to 9; the value goes least significant byte first.
                    const qsizetype p = at % (size - 3);
                    for (int k = 0; k < 4; ++k)
                        data[p + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
                }
                break;
            }
            // Caps the data at 1,048,576 bytes after every edit, so repeated inserts cannot grow
            // an input without bound.
            if (data.size() > 1 << 20)
                data.truncate(1 << 20);
        }
        return data;
    }

private:
    std::mt19937_64 m_random;
    QList<QByteArray> m_tokens;
};
