/*
 * Wraps a network module's HTTP get and abort-all entries, looked up on first use, behind one
 * process-wide cancellation flag. fetch takes only valid http or https addresses, refuses once
 * cancelled, and maps the module's answer to an Outcome, keeping the body only when it was
 * fetched. cancel sets the flag, which gets under way also watch, and aborts transfers if the
 * module has been opened. Outside tests the flag is never cleared, so a cancel lasts for the rest
 * of the process.
 */
#include "Promo/PromoDownloads.h"

#include "Platform/ui/Modules.h"
#include "Platform/ui/net/HttpGet.h"
#include "Promo/PromoSettings.h"

namespace {

// Handed by reference to every get and, through cancelledFlag, to the unpacking, so one store
// stops them all.
std::atomic<bool> g_cancelled{false};

// The network module's two entries, opened by the first download. The abort is published
// once both are known, so cancel() never opens the module only to find nothing running.
struct Network {
    HttpGet::Get get = nullptr;
    HttpGet::AbortAll abortAll = nullptr;
};
std::atomic<HttpGet::AbortAll> g_abortAll{nullptr};

const Network& network() {
    // A function-local static: the lookup runs once even when several threads call first at the
    // same time. When either entry is missing both stay null, g_abortAll is never published, and
    // every fetch returns its default result.
    static const Network functions = [] {
        Network found;
        found.get = reinterpret_cast<HttpGet::Get>(
            Modules::resolve(HttpGet::kModuleName, HttpGet::kGetName));
        found.abortAll = reinterpret_cast<HttpGet::AbortAll>(
            Modules::resolve(HttpGet::kModuleName, HttpGet::kAbortAllName));
        if (!found.get || !found.abortAll)
            return Network{};
        g_abortAll.store(found.abortAll);
        return found;
    }();
    return functions;
}

} // namespace

PromoDownloads::Result PromoDownloads::fetch(const QUrl& url, qint64 maxBytes) {
    Result result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return result;
    if (isCancelled()) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    const Network& functions = network();
    if (!functions.get)
        return result;
    // The flag goes to the get itself, so a cancel set during the transfer stops it as well as the
    // abort does.
    switch (functions.get(url, maxBytes, PromoSettings::transferTimeoutMs(), g_cancelled,
                          result.body)) {
    case HttpGet::Fetched:
        result.outcome = Outcome::Fetched;
        break;
    case HttpGet::OverLimit:
        result.outcome = Outcome::OverLimit;
        break;
    case HttpGet::Cancelled:
        result.outcome = Outcome::Cancelled;
        break;
    default:
        result.outcome = Outcome::Failed;
        break;
    }
    // A body cut short by the limit or a cancel never reaches a caller: anything but Fetched
    // returns an empty body.
    if (result.outcome != Outcome::Fetched)
        result.body.clear();
    return result;
}

void PromoDownloads::cancel() {
    g_cancelled.store(true);
    // No module open, no download under way.
    if (const HttpGet::AbortAll abortAll = g_abortAll.load())
        abortAll();
}

bool PromoDownloads::isCancelled() {
    return g_cancelled.load();
}

const std::atomic<bool>* PromoDownloads::cancelledFlag() {
    return &g_cancelled;
}

void PromoDownloads::resetForTesting() {
    g_cancelled.store(false);
}
