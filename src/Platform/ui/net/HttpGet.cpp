#include "Platform/ui/net/HttpGet.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

#include <type_traits>

namespace {

// The replies under way. A reply is entered before its loop runs and taken out, under the
// same lock, before it is deleted, so an abort only ever touches live replies.
QMutex& runningLock() {
    static QMutex lock;
    return lock;
}
QSet<QNetworkReply*>& running() {
    static QSet<QNetworkReply*> replies;
    return replies;
}

void abortSoon(QNetworkReply* reply) {
    // The reply lives in its GET's thread: it is aborted there, by that thread's loop.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

int get(const QUrl& url, qint64 maxBytes, int transferTimeoutMs, const std::atomic<bool>& cancelled,
        QByteArray& body) {
    body.clear();
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    bool overLimit = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, &overLimit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            overLimit = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes, &overLimit](qint64 received, qint64) {
                         if (received > maxBytes) {
                             overLimit = true;
                             reply->abort();
                         }
                     });
    {
        const QMutexLocker locker(&runningLock());
        running().insert(reply);
        // An abort between the caller's check and this point would have missed the reply.
        if (cancelled.load())
            abortSoon(reply);
    }
    if (!reply->isFinished())
        loop.exec();
    {
        const QMutexLocker locker(&runningLock());
        running().remove(reply);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    int outcome = HttpGet::Failed;
    if (overLimit) {
        outcome = HttpGet::OverLimit;
    } else if (cancelled.load()) {
        outcome = HttpGet::Cancelled;
    } else if (reply->error() == QNetworkReply::NoError && status == 200) {
        body = reply->readAll();
        if (body.size() > maxBytes) {
            body.clear();
            outcome = HttpGet::OverLimit;
        } else {
            outcome = HttpGet::Fetched;
        }
    }
    delete reply;
    return outcome;
}

} // namespace

// Looked up by name: the downloads hold them as HttpGet::Get and HttpGet::AbortAll.
extern "C" Q_DECL_EXPORT int sorvantaHttpGet(const QUrl& url, qint64 maxBytes,
                                             int transferTimeoutMs,
                                             const std::atomic<bool>& cancelled, QByteArray& body) {
    static_assert(std::is_same_v<decltype(&sorvantaHttpGet), HttpGet::Get>);
    return get(url, maxBytes, transferTimeoutMs, cancelled, body);
}

extern "C" Q_DECL_EXPORT void sorvantaHttpAbortAll() {
    static_assert(std::is_same_v<decltype(&sorvantaHttpAbortAll), HttpGet::AbortAll>);
    const QMutexLocker locker(&runningLock());
    for (QNetworkReply* reply : std::as_const(running()))
        abortSoon(reply);
}
