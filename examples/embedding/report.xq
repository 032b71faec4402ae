define function label($sighting as element) as xs:string {
  concat($sighting/@count, " x ", $sighting)
}

for $sighting in ./sightings/sighting
where $sighting/@count >= $least
order by $sighting
return label($sighting)
