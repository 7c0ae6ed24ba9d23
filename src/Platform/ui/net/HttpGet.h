#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>

// A blocking HTTP GET through Qt's network stack, in a module of its own (see Modules) opened
// on the first download: Qt's network library and what it brings (Kerberos, the proxy
// library) stay out of a session that downloads nothing.
namespace HttpGet {

inline constexpr const char* kModuleName = "libsorvanta_net.so";
inline constexpr const char* kGetName = "sorvantaHttpGet";
inline constexpr const char* kAbortAllName = "sorvantaHttpAbortAll";

enum Outcome : int { Fetched = 0, Failed = 1, OverLimit = 2, Cancelled = 3 };

// The body of an HTTP 200 answer to a GET of `url` into `body`, at most `maxBytes` long (a
// longer answer, by its announced length or by what arrives, is aborted as soon as that
// shows), following only redirects that are no less safe, each transfer given up after
// `transferTimeoutMs` without data. Answers Cancelled once `cancelled` is set. Blocking, in
// an event loop of its own; never on the main thread.
using Get = int (*)(const QUrl& url, qint64 maxBytes, int transferTimeoutMs,
                    const std::atomic<bool>& cancelled, QByteArray& body);
// Aborts every GET under way, each in its own thread. Any thread; returns at once.
using AbortAll = void (*)();

} // namespace HttpGet
