#include "Browser/GroupList/TextOrder.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The order the list had with a plain sort: QStringView::compare, then the number.
std::vector<std::uint32_t> plainOrder(const std::vector<QString>& texts, bool aToZ) {
    std::vector<std::uint32_t> order(texts.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = QStringView(texts[a]).compare(QStringView(texts[b]));
        if (c != 0)
            return aToZ ? c < 0 : c > 0;
        return a < b;
    });
    return order;
}

std::vector<std::uint32_t> textOrder(const std::vector<QString>& texts, bool aToZ) {
    std::vector<TextOrder::Keyed> keyed;
    for (std::uint32_t i = 0; i < texts.size(); ++i)
        keyed.push_back({QStringView(texts[i]), i});
    TextOrder::sort(keyed, aToZ);
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        EXPECT_EQ(keyed[i].text, QStringView(texts[keyed[i].index])) << "text kept with its number";
        order.push_back(keyed[i].index);
    }
    return order;
}

// Texts that make the chunked reading matter: long shared beginnings, texts that begin
// others and end inside or right at a chunk's edge, the empty text, equal texts, the
// highest code units and surrogate halves (code-unit order, not code-point order), and
// random names over a small alphabet so that many share beginnings.
std::vector<QString> crafted() {
    std::vector<QString> texts = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("ab"),
        QStringLiteral("abc"),
        QStringLiteral("abcd"),
        QStringLiteral("abc"),
        QStringLiteral("abcdef"),
        QStringLiteral("abcdeg"),
        QStringLiteral("abcdefg"),
        QString(QChar(0xFFFF)),
        QString(QChar(0xD800)) + QChar(0xDC00),
        QString(QChar(0xE000)),
        QString(QChar(0)),
        QString(QChar(0)) + QChar(0),
        QStringLiteral("img_0001"),
        QStringLiteral("img_0010"),
        QStringLiteral("img_001"),
        QStringLiteral("img_0001"),
    };
    QRandomGenerator random(61);
    for (int i = 0; i < 3000; ++i) {
        QString text = QStringLiteral("copy");
        const int length = random.bounded(0, 9);
        for (int c = 0; c < length; ++c)
            text += QChar(u"ab._\u00e9\uffff"[random.bounded(6)]);
        texts.push_back(i % 7 == 0 ? text.left(random.bounded(0, 6)) : text);
    }
    return texts;
}

TEST(TextOrderTest, OrdersAsThePlainComparisonInBothDirections) {
    const std::vector<QString> texts = crafted();
    for (bool aToZ : {true, false}) {
        SCOPED_TRACE(aToZ ? "A to Z" : "Z to A");
        EXPECT_EQ(textOrder(texts, aToZ), plainOrder(texts, aToZ));
    }
}

TEST(TextOrderTest, SmallAndEqualInputs) {
    const std::vector<std::vector<QString>> cases = {
        {},
        {QStringLiteral("x")},
        {QStringLiteral("b"), QStringLiteral("a")},
        std::vector<QString>(40, QStringLiteral("same name")),
        std::vector<QString>(40, QString()),
    };
    for (const auto& texts : cases)
        for (bool aToZ : {true, false})
            EXPECT_EQ(textOrder(texts, aToZ), plainOrder(texts, aToZ));
}

} // namespace
