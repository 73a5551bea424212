# The class of tests/network/network_nfs.sh on an SMB share: Samba's server in
# the test machine, each computer with its own CIFS mount over SMB 3.1.1, with
# the client's default cache and without (tests/network/smb_room.sh). Five
# learners finishing at once must keep their five rows, five teachers adding a
# term at once their five terms and recordings. Then the class cases on
# scripted dialogs (tests/network/cases.sh): five learners and a writer
# stopped for 5 s mid-save, on each way. Skips (77) where the machine, Samba
# or the CIFS client cannot run.
#
# It runs only when ORFELIK_NETWORK_VM=1: in the emulated machine every open
# of a file that another computer holds a lease on waits for the lease to be
# given back, up to half a minute, so five computers waiting for one lock run
# into its 60 s limit and some of them lose their row or term (with "Cannot
# create file ..." shown).
#
# bash network_smb.sh PROGRAM DRIVER
if [ "${ORFELIK_NETWORK_VM:-0}" != 1 ]; then
    echo "SKIP: the SMB class runs only with ORFELIK_NETWORK_VM=1"
    exit 77
fi
export CLASS_SERVER=smb_room.sh CLASS_KIND=SMB
export NFS_CASES=${NFS_CASES:-smb3:learners-5 smb3-nocache:learners-5 smb3:stopped-5 smb3-nocache:stopped-5}
exec bash "$(dirname "$0")/network_nfs.sh" "$@"
