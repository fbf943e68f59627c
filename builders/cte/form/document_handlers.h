// "1.Novo CT-e" and "Abrir CT-e", the two handlers of TForm1 that walk the
// form field table into a document (document_walk.h), and the road-modal
// document that "1.Novo CT-e" writes to a fixed file beside the CT-e.
#pragma once

#include <QString>

#include "builders/cte/cteModalRodoviario_v300.h"

namespace mirendal {

// The fixed road-modal file: "ModalRodoviario.xml" in the folder "Orvane" of
// the user's home folder.
QString RoadModalFile();

// A new road-modal document with the fixed values of "1.Novo CT-e": RNTRC
// "0"; in occ, serie "123", nOcc "123456" and dEmi "20161019 " (the trailing
// blank belongs to the value).
cteModalRodoviario_v300::IXMLRodo NewRoadModal();
// Saves it to RoadModalFile(), replacing the file, and creates the folder
// when missing. Throws when the folder cannot be made or the file written.
void SaveRoadModal(const cteModalRodoviario_v300::IXMLRodo& rodo);

}  // namespace mirendal
