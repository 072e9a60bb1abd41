// The connection instructions' entry.
import QtQuick
import Halvik 1.0

RecognitionInfoView {
    product: Catalog.ProductVariant.halvikVex
}
