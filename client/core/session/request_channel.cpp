#include "core/session/request_channel.h"

RequestChannel::RequestChannel(QObject *parent) : QObject(parent) {
    connect(&ftp_, &TFtpClient::requestDone, this, &RequestChannel::requestDone);
}

RequestResult RequestChannel::LastResult(bool ok) const {
    return {ok, ftp_.StatusCode(), ftp_.LastResponse(), ftp_.LastError()};
}
