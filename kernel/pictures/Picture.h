#pragma once
// Pictures read from the account set or from a file: logos, item and goods pictures, report
// pictures. An SVG document is drawn only when it is self-contained: an SVG may name other
// files to embed (<image href="/any/file">, entities, nested data: SVGs doing the same), which
// would put any picture of the machine that prints into the page.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumeno::pictures {

// Why the bytes are not drawn although they may be a picture: an SVG document that refers to
// something outside itself, has a DOCTYPE (entities), is compressed or is not well-formed.
// Empty for any other bytes (a PNG, a JPEG, a self-contained SVG, or no picture at all).
QString refusal(const QByteArray& bytes);

// The picture the bytes hold; a null image for none and for refused bytes (see refusal()).
QImage fromData(const QByteArray& bytes);
// The picture the file holds, under the same rule; a null image when it cannot be read.
QImage load(const QString& path);

} // namespace lumeno::pictures
