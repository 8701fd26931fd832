// What the composer hands its work to: drafts, the outbox for texts and the
// upload queue for files. The page-wide ones unless a test gives its own.
import { drafts, type Drafts } from "../../core/drafts";
import { outbox, type Outbox } from "../../core/outbox";
import { UploadQueue, type UploadQueueModel } from "../../core/uploadQueue";

export type ComposerServices = {
  drafts: Drafts;
  outbox: Pick<Outbox, "send">;
  uploads: UploadQueueModel;
};

export const pageServices: ComposerServices = { drafts, outbox, uploads: UploadQueue };
